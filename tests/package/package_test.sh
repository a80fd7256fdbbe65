#!/usr/bin/env bash
# The Debian package as a player gets it: built by scripts/package.sh against the local
# stand-in of ESI and zKillboard (over TLS with the stand-in's CA), checked by lintian and the
# desktop and AppStream validators, installed with apt, started through the launcher under a
# virtual X server by an unprivileged user with an empty home; a pasted Local list is looked
# up, the window is closed with WM_DELETE_WINDOW, and the six files must be in
# ~/.local/share/vigilor and nowhere else. Removing the package must leave them alone.
# The user's home, the directory it starts from and the stand-in's CA lie outside the checkout,
# which may sit in a directory only root may enter (root's home, a `mktemp -d` directory).
# apt waits up to five minutes for another install to let go of the package manager's lock.
# Needs root (apt). Usage: package_test.sh SOURCE_DIR STANDIN WORK_DIR
set -u
src=$(realpath "$1"); standin=$(realpath "$2"); work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
esi_port=${VIGILOR_PACKAGE_ESI_PORT:-18441}; zkill_port=${VIGILOR_PACKAGE_ZKILL_PORT:-18442}
[ "$(id -u)" = 0 ] || { echo "SKIP: installing the package needs root"; exit 77; }
for tool in Xvfb xcompmgr xdotool xclip xdpyinfo xprop cc lintian desktop-file-validate appstreamcli setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
mkdir -p "$work"
work=$(realpath "$work")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
apt_lock=(-o DPkg::Lock::Timeout=300)

# --- the package, built against the stand-in --------------------------------------------
# The program reads the CA as the unprivileged user: it lies outside the checkout, at a path
# fixed for this work directory, so that a rebuild finds everything in ccache.
cadir="/tmp/vigilor-package-ca-$(printf '%s' "$work" | sha256sum | cut -c1-12)"
mkdir -p "$cadir" && chmod 755 "$cadir" || { echo "FAIL: cannot make $cadir"; exit 1; }
ca="$cadir/standin-ca.pem"
rm -f "$work"/vigilor_*.deb
VIGILOR_PACKAGE_BUILD="$work/build" VIGILOR_PACKAGE_OUT="$work" bash "$src/scripts/package.sh" \
  -DVIGILOR_ESI_BASE="https://127.0.0.1:$esi_port" -DVIGILOR_ZKILL_BASE="https://127.0.0.1:$zkill_port" \
  -DVIGILOR_CA_FILE="$ca" >"$work/package.log" 2>&1 \
  || { echo "FAIL: scripts/package.sh"; tail -30 "$work/package.log"; exit 1; }
version=$(sed -n 's/^project(vigilor VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
deb="$work/vigilor_${version}_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: $deb was not built"; ls "$work"; exit 1; }
pass "built $(basename "$deb"), $(stat -c %s "$deb") bytes; $(dpkg-deb -f "$deb" Depends)"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 \
  && pass "lintian: no errors ($(grep -c '^[WI]:' "$work/lintian.log") warnings and notes)" \
  || { fail "lintian"; cat "$work/lintian.log"; }

# --- installed with apt, as a user does it -----------------------------------------------
DEBIAN_FRONTEND=noninteractive apt-get install "${apt_lock[@]}" -y -qq "$deb" >"$work/apt-install.log" 2>&1 \
  || { echo "FAIL: apt-get install"; tail -20 "$work/apt-install.log"; exit 1; }
desktop=/usr/share/applications/org.example.vigilor.desktop
desktop-file-validate "$desktop" && pass "desktop entry valid" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net /usr/share/metainfo/org.example.vigilor.metainfo.xml >"$work/appstream.log" 2>&1 \
  && pass "AppStream metadata valid" || { fail "appstreamcli validate"; cat "$work/appstream.log"; }
launcher=$(command -v vigilor) || fail "no vigilor on the path"
for size in 16 32 48 256; do
  [ -s "/usr/share/icons/hicolor/${size}x${size}/apps/vigilor.png" ] || fail "no ${size}x${size} icon"
done

# --- the stand-in and the X server -------------------------------------------------------
for port in "$esi_port" "$zkill_port"; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "SKIP: port $port is taken (set VIGILOR_PACKAGE_ESI_PORT / VIGILOR_PACKAGE_ZKILL_PORT)"; exit 77
  fi
done
run=$(mktemp -d "$work/run.XXXXXX")
chmod 755 "$run"
"$standin" --ca-out "$ca" --esi-port "$esi_port" --zkill-port "$zkill_port" \
  --port-file "$run/ports" --log "$run/standin.log" >"$run/standin.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$run/ports" ] && break; sleep 0.1; done
[ -s "$run/ports" ] || { echo "FAIL: the stand-in did not start"; cat "$run/standin.out"; exit 1; }
chmod 644 "$ca"
source "$here/../xvfb/xserver.sh"
start_xserver 241 290 1024x768x24 "$run/xvfb.log"
cc -o "$run/wm_close" "$here/../xvfb/wm_close.c" -lX11 || { echo "FAIL: wm_close does not build"; exit 1; }

# --- started from the launcher, by a user with an empty home -------------------------------
# The user's own directories, outside the checkout and the work directory.
user_dir=$(mktemp -d /tmp/vigilor-package-user.XXXXXX)
chmod 755 "$user_dir"
home="$user_dir/home"; elsewhere="$user_dir/elsewhere"
mkdir -p "$home" "$elsewhere"
chown 65534:65534 "$home" "$elsewhere"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin)
for reach in "$home" "$elsewhere"; do
  "${as_user[@]}" test -w "$reach" || { echo "FAIL: the unprivileged user cannot write $reach"; exit 1; }
done
"${as_user[@]}" test -r "$ca" || { echo "FAIL: the unprivileged user cannot read $ca"; exit 1; }
(cd "$elsewhere" && exec "${as_user[@]}" vigilor >"$run/vigilor.out" 2>"$run/vigilor.err") &
app=$!
pids+=($app)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
wid=""
for _ in $(seq 150); do
  wid=$(xdotool search --onlyvisible --class "^${wm_class}\$" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { fail "no window of class $wm_class appeared"; cat "$run/vigilor.out" "$run/vigilor.err"; exit 1; }
pass "window $wid has WM_CLASS $(xprop -id "$wid" WM_CLASS | cut -d= -f2), as StartupWMClass=$wm_class"

pilots=("Kaelen Drask" "Miriam Vostok" "Tarquin Hale-Wren")
printf '%s\r\n' "${pilots[@]}" >"$run/local.txt"
xclip -selection clipboard -quiet -i "$run/local.txt" >/dev/null 2>&1 &
pids+=($!)
sleep 0.3
xdotool mousemove --window "$wid" 300 120
sleep 0.3
xdotool keydown ctrl; sleep 0.1; xdotool key v; sleep 0.1; xdotool keyup ctrl
# The lookups are over when every pilot's statistics were asked for and the stand-in has
# had no request for two seconds.
quiet=0; last=-1
for _ in $(seq 600); do
  lines=$(grep -c . "$run/standin.log" 2>/dev/null)
  if [ "$lines" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; last=$lines; fi
  stats=$(grep -c '/api/stats/characterID/.*/kills/' "$run/standin.log" 2>/dev/null)
  [ "$stats" -ge "${#pilots[@]}" ] && [ "$quiet" -ge 20 ] && break
  sleep 0.1
done
timeout 10 "$run/wm_close" "$wid" || fail "wm_close could not send the message"
rc=124
for _ in $(seq 100); do
  if ! kill -0 "$app" 2>/dev/null; then wait "$app"; rc=$?; break; fi
  sleep 0.1
done
[ "$rc" = 0 ] && pass "closed through WM_DELETE_WINDOW" || fail "close: exit status $rc, wanted 0"

# --- the six files, there and nowhere else --------------------------------------------------
data="$home/.local/share/vigilor"
six="alliance_map.dat corporation_map.dat pilots.json ship_map.dat standings.json threat.conf"
found=$(cd "$home" && find . -type f | sort | tr '\n' ' ')
want=$(for f in $six; do printf './.local/share/vigilor/%s ' "$f"; done)
[ "$found" = "$want" ] && pass "the six files are in ~/.local/share/vigilor and nowhere else in the home" \
  || fail "files in the home: $found; wanted: $want"
[ -z "$(ls -A "$elsewhere")" ] || fail "files appeared in the directory it was started from: $(ls -A "$elsewhere")"
[ "$(stat -c %U "$data")" = "$(id -nu 65534)" ] || fail "the data directory is not the user's"
python3 - "$data/pilots.json" "${pilots[@]}" <<'PY' || fail "pilots.json does not hold the looked-up pilots"
import json, sys
pilots = {p["name"]: p for p in json.load(open(sys.argv[1], encoding="utf-8"))}
bad = [n for n in sys.argv[2:] if n not in pilots or not pilots[n]["eve_id"] or not pilots[n]["syncd"]]
print(("looked up: " if not bad else "not looked up: ") + ", ".join(bad or sys.argv[2:]))
sys.exit(1 if bad else 0)
PY

# --- removing the package leaves the user's data -----------------------------------------
sums=$(cd "$data" && sha256sum $six)
DEBIAN_FRONTEND=noninteractive apt-get purge "${apt_lock[@]}" -y -qq vigilor >"$run/apt-remove.log" 2>&1 || fail "apt-get purge"
[ ! -e /usr/bin/vigilor ] || fail "/usr/bin/vigilor is still there after purge"
[ "$(cd "$data" && sha256sum $six 2>/dev/null)" = "$sums" ] && pass "purging the package left the data alone" \
  || fail "the data changed when the package was purged"

[ -s "$run/vigilor.err" ] && echo "program stderr: $(head -5 "$run/vigilor.err")"
[ "$failures" = 0 ] && { rm -rf "$run" "$user_dir"; echo "PASS"; exit 0; }
echo "$failures failure(s); kept $run and $user_dir"; exit 1
