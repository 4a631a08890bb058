#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the icons afresh into SCRATCH_DIR and fails when a committed drawing differs:
# edit make_icons.sh, run it, and commit what it writes.
#   packaging/icons/check_generated.sh SCRATCH_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=${1:?usage: check_generated.sh SCRATCH_DIR}
rm -rf "$scratch"
bash "$here/make_icons.sh" --svg-only "$scratch"
status=0
while IFS= read -r -d '' fresh; do
    committed=$here/${fresh#"$scratch"/}
    if ! cmp -s "$fresh" "$committed"; then
        echo "${committed#"$here"/} is not what make_icons.sh draws; run packaging/icons/make_icons.sh" >&2
        status=1
    fi
done < <(find "$scratch" -name '*.svg' -print0)
[[ $status == 0 ]] && echo "all icon drawings match make_icons.sh"
exit $status
