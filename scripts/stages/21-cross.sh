# aarch64, s390x, i686: the suite cross-built for 64-bit ARM, big-endian IBM Z (both under
# qemu-user) and 32-bit x86 Linux (scripts/cross.sh).
register_stage aarch64 beside cross
register_stage s390x beside cross
register_stage i686 beside cross
stage_aarch64() { scripts/cross.sh aarch64; }
stage_s390x() { scripts/cross.sh s390x; }
stage_i686() { scripts/cross.sh i686; }
