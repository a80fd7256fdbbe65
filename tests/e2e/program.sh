# Sourced by the end-to-end scripts: the program built against the local stand-in, and the
# stand-in started on the ports the program was built for.
# Needs `src` (the source tree), `work` (where the build tree lives, shared by the scripts
# that use the same ports) and `artifacts` (where screenshots and logs are kept); start_standin
# also `standin` (the stand-in's executable). The ports come from VIGILOR_E2E_ESI_PORT and VIGILOR_E2E_ZKILL_PORT.
esi_port=${VIGILOR_E2E_ESI_PORT:-18431}; zkill_port=${VIGILOR_E2E_ZKILL_PORT:-18432}

# build_program: configures and builds the program (Release, target vigilor) in
# $work/vigilor-build, with the service bases pointing at the stand-in, over TLS with the
# stand-in's CA when the build has VIGILOR_CA_FILE, over plain HTTP otherwise. Sets `vigilor`
# and `standin_tls` (the stand-in's options for that scheme, CA file in $work).
build_program() {
  local scheme=http ca_args=()
  standin_tls=(--plain)
  if grep -q VIGILOR_CA_FILE "$src/CMakeLists.txt"; then
    scheme=https; ca_args=(-DVIGILOR_CA_FILE="$work/standin-ca.pem"); standin_tls=(--ca-out "$work/standin-ca.pem")
  fi
  echo "building vigilor against $scheme://127.0.0.1:$esi_port and :$zkill_port"
  cmake -S "$src" -B "$work/vigilor-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVIGILOR_ESI_BASE="$scheme://127.0.0.1:$esi_port" -DVIGILOR_ZKILL_BASE="$scheme://127.0.0.1:$zkill_port" \
    "${ca_args[@]}" -DVIGILOR_BUILD_TESTS=OFF -DVIGILOR_BUILD_BENCHMARKS=OFF >"$work/configure.log" 2>&1 \
    || { echo "FAIL: configure"; tail -20 "$work/configure.log"; exit 1; }
  cmake --build "$work/vigilor-build" --target vigilor >"$work/build.log" 2>&1 \
    || { echo "FAIL: build"; tail -30 "$work/build.log"; exit 1; }
  vigilor="$work/vigilor-build/vigilor"
}

# ports_free: exits 77 (skip) when a port the program was built for is taken.
ports_free() {
  local port
  for port in "$esi_port" "$zkill_port"; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "SKIP: port $port is taken (set VIGILOR_E2E_ESI_PORT / VIGILOR_E2E_ZKILL_PORT)"; exit 77
    fi
  done
}

# start_standin: starts `standin` on the ports the program was built for, writing its log to
# $run/standin.log, and waits until it serves; exits (failing) when it does not start.
start_standin() {
  "$standin" "${standin_tls[@]}" --esi-port "$esi_port" --zkill-port "$zkill_port" \
    --port-file "$run/ports" --log "$run/standin.log" >"$run/standin.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$run/ports" ] && break; sleep 0.1; done
  [ -s "$run/ports" ] || { echo "FAIL: the stand-in did not start"; cat "$run/standin.out"; exit 1; }
}

# prepare_run NAME: skips (77) without the tools the scripts drive the window with, makes the
# work and artefact directories, builds the program, and makes `run`, a scratch directory
# $work/NAME.XXXXXX; every process whose pid is added to `pids` is stopped when the script ends.
prepare_run() {
  local tool
  for tool in Xvfb xcompmgr xdotool xclip import convert xdpyinfo python3 cmake ninja; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
  done
  mkdir -p "$work" "$artifacts"
  work=$(realpath "$work")
  build_program
  run=$(mktemp -d "$work/$1.XXXXXX")
  pids=()
  trap stop_run_processes EXIT
}

stop_run_processes() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
