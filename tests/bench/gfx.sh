#!/usr/bin/env bash
# Picture work behind texture creation: decoding, mip chains, conversions, resampling.
set -euo pipefail
build="${1:?build dir}"
"$build/tests/unit/gfx/gfx_bench"
