# browser: the page of web/ over the WebAssembly package, in headless Chromium through its controls
# (scripts/wasm.sh browser); after the wasm stage, in its lane.
register_stage browser wasm default
stage_browser() { scripts/wasm.sh browser; }
