# test: the suite with warnings as errors, and the allocation sweep's table; with it the hosts
# (Python, C# under mono, Free Pascal, Node over koffi), the README's snippets, the install tree
# and the Debian packages.
register_stage test native default
stage_test() {
  cmake --preset test >/dev/null
  cmake --build --preset test -j"$jobs"
  rm -rf build/test/sweep
  ctest --preset test -j"$jobs"
  if compgen -G "build/test/sweep/*.row" >/dev/null; then
    echo "allocation sweep: function, path, allocation points, failures tried, verdict"
    sort build/test/sweep/*.row | sed 's/^/  /'
  fi
}
