#!/bin/sh
DoExitAsm ()
{ echo "An error occurred while assembling $1"; exit 1; }
DoExitLink ()
{ echo "An error occurred while linking $1"; exit 1; }
echo Linking /tmp/tmp328ls94k/snippet_203
OFS=$IFS
IFS="
"
/usr/bin/ld.bfd -b elf64-x86-64 -m elf_x86_64  --dynamic-linker=/lib64/ld-linux-x86-64.so.2   -s  -L. -o /tmp/tmp328ls94k/snippet_203 -T link19053.res -e _dynamic_start
if [ $? != 0 ]; then DoExitLink /tmp/tmp328ls94k/snippet_203; fi
IFS=$OFS
