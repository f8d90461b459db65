#!/usr/bin/env bash
# CPU skinning of the animated models: per model, per vertex and for one whole frame. Uses the
# generated models when they are there, stand-ins of similar size otherwise.
set -euo pipefail
build="${1:?build dir}"
meshes="$(cd "$build/.." && pwd)/assets/scene/Meshes"
if [ -d "$meshes" ]; then
  "$build/tests/unit/models/models_bench" "$meshes"
else
  "$build/tests/unit/models/models_bench"
fi
