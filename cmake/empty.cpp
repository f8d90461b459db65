// Placeholder translation unit for a library without portable sources.
