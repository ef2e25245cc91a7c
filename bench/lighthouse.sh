#!/usr/bin/env bash
# Lighthouse (npm, pinned in bench/lighthouse/package-lock.json) on the
# built site, with its mobile profile, the site served as a common static
# host serves it (gzip for text, JavaScript, WebAssembly and JSON; no
# headers of the site's). By Lighthouse's default method (simulate: the
# page loaded fast, the slow phone and network worked out from it, as
# PageSpeed Insights does) or, with --devtools, with the profile's slow
# phone and network applied to the browser while it loads the page. The
# page's largest paint is the menu's picture, which stands where the game's
# menu will be until the program runs. Prints the performance,
# accessibility and best-practices scores and the audits that fell short;
# the whole report goes to OUT-DIR.
#
#   bash bench/lighthouse.sh [--devtools] [SITE-DIR] [OUT-DIR]
set -euo pipefail
method=simulate
if [ "${1:-}" = --devtools ]; then method=devtools; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
site=$(cd "${1:-$root/build-web/site}" && pwd)
out=${2:-$root/build-web/lighthouse}
mkdir -p "$out"
bash "$root/tools/deps.sh" chromium python3
# npm comes with Node.js where Node.js is not Debian's own.
command -v npm >/dev/null 2>&1 || bash "$root/tools/deps.sh" npm
(cd "$here/lighthouse" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/tools/web-serve.py" "$site" "$port" --plain --gzip .html,.js,.wasm,.css,.svg,.webmanifest,.json \
  >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done

CHROME_PATH=/usr/bin/chromium "$here/lighthouse/node_modules/.bin/lighthouse" "http://127.0.0.1:$port/" \
  --quiet --throttling-method="$method" --only-categories=performance,accessibility,best-practices --form-factor=mobile \
  --chrome-flags="--headless=new --no-sandbox --disable-gpu" \
  --output=json --output=html --output-path="$out/report" >/dev/null
node -e '
const report = require(process.argv[1]);
for (const [id, category] of Object.entries(report.categories)) {
  console.log(`${category.title.padEnd(16)} ${Math.round(category.score * 100)}`);
}
const weights = {};
for (const category of Object.values(report.categories)) {
  for (const ref of category.auditRefs) weights[ref.id] = Math.max(weights[ref.id] || 0, ref.weight);
}
const short = Object.values(report.audits)
  .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== "informative" && a.scoreDisplayMode !== "notApplicable")
  .sort((a, b) => (weights[b.id] || 0) - (weights[a.id] || 0));
for (const a of short.slice(0, 12)) {
  console.log(`  ${a.id}: ${a.title}${a.displayValue ? ` (${a.displayValue})` : ""}`);
}
for (const id of ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "speed-index"]) {
  const a = report.audits[id];
  if (a) console.log(`  ${a.title}: ${a.displayValue}`);
}
' "$out/report.report.json"
