# wasm: velt_crypt.wasm (Emscripten) and its JavaScript package, the C tables and the package's
# tests under Node with every output compared to the native library (scripts/wasm.sh).
register_stage wasm wasm default
stage_wasm() { scripts/wasm.sh package; }
