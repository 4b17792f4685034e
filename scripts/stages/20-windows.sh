# windows, windows32: Velt_Crypt.dll for 64-bit and 32-bit Windows, cross-built and its suite
# run under Wine (scripts/windows.sh).
register_stage windows beside windows
register_stage windows32 beside windows
stage_windows() { scripts/windows.sh x64; }
stage_windows32() { scripts/windows.sh x86; }
