#!/usr/bin/env bash
# The core's folders include only the folders below them; store/, lookup/, paste/ and intel/
# sit side by side and include none of each other. Prints every include that breaks the order.
set -euo pipefail
core="${1:?usage: core_layers.sh SRC_CORE_DIR}"
rank() {
  case "$1" in
    records) echo 0 ;;
    store|lookup|paste|intel) echo 1 ;;
    view) echo 2 ;;
    board) echo 3 ;;
    *) echo 9 ;;
  esac
}
bad=0
while IFS= read -r line; do
  file="${line%%:*}"
  from="$(basename "$(dirname "$file")")"
  to="$(sed -E 's|.*#include "core/([a-z_]+)/.*|\1|' <<<"$line")"
  [ "$from" = "$to" ] && continue
  if [ "$(rank "$to")" -ge "$(rank "$from")" ]; then
    echo "$line"
    bad=1
  fi
done < <(cd "$core" && grep -rn '#include "core/' --include='*.hpp' --include='*.cpp' .)
if grep -rnE '#include "[a-z_]+\.hpp"' "$core" --include='*.hpp' --include='*.cpp'; then bad=1; fi
exit "$bad"
