#!/usr/bin/env bash
# Site page benchmark: the panel's first site page (from the call to the
# page shown, the web module's loading and the engine's start included) and
# a second page, against a bare QWebEngineView program posting the same form
# to the same local site, in the same run, on a private Xvfb. Prints the
# medians, their ratios (goals: first at most 1.2, second at most 1.1) and
# the peak RSS of both (the engine's processes included). Not a test: it
# never fails on a figure.
# Usage: bench/gui/web_page.sh [build dir] [runs]
set -euo pipefail
build=${1:-"$(cd "$(dirname "$0")/../.." && pwd)/build"}
runs=${2:-5}
bench="$build/bench/gui/web_page_bench"
[ -x "$bench" ] || { echo "web_page.sh: $bench not built (ninja -C $build web_page_bench)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The anchor: a bare view posting the same form the same way, timed the same way.
cat > "$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
static long peakRssKb() {
    std::set<std::string> family{std::to_string(getpid())};
    for (bool grew = true; grew;) {
        grew = false;
        DIR* proc = opendir("/proc");
        while (dirent* e = readdir(proc)) {
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line) || family.count(e->d_name)) continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            std::string state, ppid;
            rest >> state >> ppid;
            if (family.count(ppid)) { family.insert(e->d_name); grew = true; }
        }
        closedir(proc);
    }
    long total = 0;
    for (const std::string& pid : family) {
        std::ifstream in("/proc/" + pid + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) total += std::stol(line.substr(6));
    }
    return total;
}
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    QWidget host;
    host.resize(380, 620);
    host.show();
    QCoreApplication::processEvents();
    QWebEngineView* view = nullptr;
    bool loaded = false;
    auto open = [&](const char* page) {
        QElapsedTimer t;
        t.start();
        if (!view) {
            view = new QWebEngineView(&host);
            view->setGeometry(5, 100, 370, 400);
            QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
            view->show();
        }
        loaded = false;
        QWebEngineHttpRequest r = QWebEngineHttpRequest::postRequest(QUrl(root + "sol_messenger/sol_main_login_1.jsp"), {});
        r.setPostData(QByteArray("sUserID=demo&sOTP=A1B2C3D4&sPageName=") + page);
        r.setHeader("Content-Type", "application/x-www-form-urlencoded");
        view->load(r);
        while (!loaded) {
            if (t.elapsed() > 60000) return -1.0;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return t.nsecsElapsed() / 1e6;
    };
    const double first = open("sol_interest_list.jsp");
    const double second = open("sol_chart.jsp");
    std::printf("%.1f %.1f %ld\n", first, second, peakRssKb());
    return first < 0 || second < 0 ? 1 : 0;
}
CPP
g++ -O2 -std=c++17 -fPIC "$work/bare.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6WebEngineWidgets Qt6Widgets)

# The same small page for every form, as the site's bridge answers.
cat > "$work/site.py" <<'PY'
import http.server, sys
PAGE = ("<!DOCTYPE html><html lang=ko><head><meta charset=utf-8><title>관심물품</title></head><body>"
        "<h1>관심물품</h1><p>데모회원 (demo)님, 환영합니다.</p><table>" +
        "".join("<tr><td>항목 %d</td><td>%d원</td></tr>" % (i, i * 1000) for i in range(40)) +
        "</table></body></html>").encode()
class Site(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def answer(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n: self.rfile.read(n)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)
    do_POST = do_GET = answer
    def log_message(self, *a): pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$work/site.py" >"$work/port" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
root="http://127.0.0.1:$(head -n1 "$work/port")/"

Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# One warm-up each so both read the engine's libraries from the page cache.
"$work/bare" "$root" >/dev/null 2>&1 || true
"$bench" "$root" "$build/src/gui/" >/dev/null 2>&1 || true
: >"$work/a"; : >"$work/b"
for _ in $(seq "$runs"); do
    "$work/bare" "$root" 2>/dev/null >>"$work/a"
    "$bench" "$root" "$build/src/gui/" 2>/dev/null >>"$work/b"
done
col() { awk -v c="$1" '{print $c}' "$2" | median; }
bare1=$(col 1 "$work/a") bare2=$(col 2 "$work/a") bareRss=$(col 3 "$work/a")
ours1=$(col 1 "$work/b") ours2=$(col 2 "$work/b") oursRss=$(col 3 "$work/b")
echo "bare QWebEngineView: first page ${bare1} ms, second ${bare2} ms, peak RSS ${bareRss} kB (medians of $runs)"
echo "brimlo panel:        first page ${ours1} ms, second ${ours2} ms, peak RSS ${oursRss} kB (medians of $runs)"
awk -v a="$ours1" -v b="$bare1" 'BEGIN { printf "ratio first page brimlo/bare: %.2f (goal <= 1.20)\n", (b > 0 ? a / b : 0) }'
awk -v a="$ours2" -v b="$bare2" 'BEGIN { printf "ratio second page brimlo/bare: %.2f (goal <= 1.10)\n", (b > 0 ? a / b : 0) }'
awk -v a="$oursRss" -v b="$bareRss" 'BEGIN { printf "ratio peak RSS brimlo/bare: %.2f\n", (b > 0 ? a / b : 0) }'
