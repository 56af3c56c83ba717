#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Scores the page with Lighthouse, as a phone and as a desktop: builds it
# (scripts/web.sh), serves it on 127.0.0.1 (web/serve.mjs), runs Lighthouse
# against Debian's Chromium and prints the four scores of each form factor.
# Slow, and it needs the npm registry once: not part of the test command.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
usage="usage: scripts/audit.sh [--help]
Builds the page, serves it on 127.0.0.1 and scores it with Lighthouse as a
phone and as a desktop (performance, accessibility, best practices, SEO).
Lighthouse comes from scripts/audit/package-lock.json, installed with npm ci
into build/audit/npm; its reports go to build/audit/{phone,desktop}.json.
CHROMIUM names the browser (default /usr/lib/chromium/chromium)."
no_arguments "$@"
cd "$root"

out=$root/build/audit
log=$logs/audit.log
mkdir -p "$out" "$logs"
: >"$log"
use_build_tmpdir

quietly "$log" scripts/web.sh
site=$root/build/web/site

# Lighthouse, from its lock file, under the build folder.
npm=$out/npm
npm_install scripts/audit "$npm" "$log"

# The page on any free port; the server goes when the script does.
served=$TMPDIR/serve.out
node web/serve.mjs "$site" 0 >"$served" 2>>"$log" &
server=$!
at_exit kill "$server"
for _ in $(seq 100); do
  url=$(sed -n 's|^serving .* at \(http://127\.0\.0\.1:[0-9]*/\) .*|\1|p' "$served")
  [[ -z $url ]] || break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $url ]]; then
  tell_failure "$log" 1 "serving the page"
  exit 1
fi

# Chromium headless, with no display, no sandbox only where it cannot
# start (as root), and nothing of its own on the network.
flags=(--headless=new --ozone-platform=headless --disable-gpu
  --use-angle=swiftshader --enable-unsafe-swiftshader
  --disable-background-networking --disable-component-update
  --disable-default-apps --disable-domain-reliability --disable-sync
  --disable-extensions --no-first-run --no-default-browser-check
  --metrics-recording-only --disable-client-side-phishing-detection
  --no-pings)
[[ $(id -u) -ne 0 ]] || flags+=(--no-sandbox)

lighthouse() {
  local form=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY \
    CHROME_PATH="${CHROMIUM:-/usr/lib/chromium/chromium}" \
    node "$npm/node_modules/lighthouse/cli/index.js" "$url" \
    --chrome-flags="${flags[*]}" \
    --only-categories=performance,accessibility,best-practices,seo \
    --output=json --output-path="$out/$form.json" --quiet "$@"
}
quietly "$log" lighthouse phone --form-factor=mobile
quietly "$log" lighthouse desktop --preset=desktop

# One line a form factor: its four scores, out of 100.
for form in phone desktop; do
  # shellcheck disable=SC2016  # JavaScript's template strings, not the shell's
  node -e '
    const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    const c = r.categories;
    const s = k => c[k].score === null ? "none" : Math.round(c[k].score * 100);
    console.log(`${process.argv[2]}: performance ${s("performance")},` +
                ` accessibility ${s("accessibility")}, best practices` +
                ` ${s("best-practices")}, SEO ${s("seo")}` +
                ` (Lighthouse ${r.lighthouseVersion})`);
  ' "$out/$form.json" "$form"
done
