# fuzz: every libFuzzer target for FUZZ_SECONDS (default 20) under ASan + UBSan.
register_stage fuzz native default
stage_fuzz() {
  scripts/fuzz.sh
}
