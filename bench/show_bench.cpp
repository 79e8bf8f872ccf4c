// SPDX-License-Identifier: LGPL-2.1-or-later
// The page of `tessaly show` for the largest real file, the pisp conversion
// of vc4-v2/imx477.json: the whole work (the text read, checked and drawn)
// against the check alone, which every page needs first; the page of the
// vc4 file beside that conversion (`show --vs`) against the two checks and
// the diff that it starts with. And how long a
// headless Chromium takes to open that page (parsed, styled and laid out),
// when one is installed.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/tuning_check.hpp"
#include "src/diff/tuning_diff.hpp"
#include "src/show/tuning_page.hpp"

namespace bench {

namespace {

constexpr int kBrowserRuns = 5;

// Added to a copy of the page, before its end: the time from the start of
// the navigation to a layout of the whole page, in milliseconds.
constexpr const char* kProbe =
    "<script>document.body.offsetHeight;const t=performance.now();"
    "const p=document.createElement('pre');p.id='opened';p.textContent=t.toFixed(1);"
    "document.body.appendChild(p);</script>";

std::string browser() {
    for (const char* name : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
        if (access(name, X_OK) == 0) {
            return name;
        }
    }
    return "";
}

// The page with its security policy (which would stop the probe) left out
// and the probe added.
std::string probedPage(std::string page) {
    const std::size_t policy = page.find("<meta http-equiv=\"Content-Security-Policy\"");
    if (policy != std::string::npos) {
        page.erase(policy, page.find('>', policy) + 1 - policy);
    }
    page.insert(page.rfind("</body>"), kProbe);
    return page;
}

// The fastest of a few openings of `page` by `program`, in milliseconds, or
// a negative number when the browser does not run.
double openingTime(const std::string& program, const std::string& page) {
    char folder[] = "/tmp/ovelin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return -1;
    }
    const std::string dir = folder;
    const std::string file = dir + "/page.html";
    std::ofstream(file) << probedPage(page);
    double fastest = -1;
    for (int run = 0; run < kBrowserRuns; ++run) {
        const std::string profile = dir + "/profile-" + std::to_string(run);
        const std::string command = program + (geteuid() == 0 ? " --no-sandbox" : "") +
                                    " --headless --disable-gpu --disable-quic --no-first-run"
                                    " --disable-background-networking --disable-component-update --disable-sync"
                                    " --user-data-dir=" + profile + " --dump-dom file://" + file + " 2>/dev/null";
        std::FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) {
            break;
        }
        std::string dom;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            dom.append(buffer, n);
        }
        pclose(out);
        const std::size_t at = dom.find("<pre id=\"opened\">");
        if (at == std::string::npos) {
            break;
        }
        const double ms = std::strtod(dom.c_str() + at + 17, nullptr);
        fastest = fastest < 0 || ms < fastest ? ms : fastest;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return fastest;
}

}  // namespace

void registerShow(Harness& harness) {
    const std::string path = "vc4-v2/imx477.json";
    std::string converted = readFile(dataPath(path));
    if (Ovelin::OvelinUtils::convertPISP(converted) != 0) {
        harness.unavailable("show", path, "convertPISP left the text alone");
        return;
    }
    auto pisp = std::make_shared<const std::string>(std::move(converted));
    const std::string label = "pisp of " + path;
    const std::string name = "show/page/" + label;
    const std::string floorName = "show/check/" + label;
    harness.time(
        name,
        [pisp] {
            const tessaly::Document document(*pisp);
            const std::string page = tessaly::tuningPage("imx477.json", document, tessaly::check(document));
            benchmark::DoNotOptimize(page.data());
        },
        pisp->size());
    harness.time(
        floorName,
        [pisp] {
            const tessaly::Document document(*pisp);
            benchmark::DoNotOptimize(tessaly::check(document).errors);
        },
        pisp->size());
    harness.compare("show", label + ": read, checked and drawn vs read and checked", name, floorName);

    auto vc4 = std::make_shared<const std::string>(readFile(dataPath(path)));
    const std::string pairName = "show/pair/" + path;
    const std::string pairFloor = "show/diff/" + path;
    harness.time(
        pairName,
        [vc4, pisp] {
            const tessaly::Document before(*vc4);
            const tessaly::Document after(*pisp);
            const tessaly::Report first = tessaly::check(before);
            const tessaly::Report second = tessaly::check(after);
            const std::string a = "vc4";
            const std::string b = "pisp";
            const std::string page =
                tessaly::comparisonPage({a, before, first}, {b, after, second}, tessaly::diff(before, after));
            benchmark::DoNotOptimize(page.data());
        },
        vc4->size() + pisp->size());
    harness.time(
        pairFloor,
        [vc4, pisp] {
            const tessaly::Document before(*vc4);
            const tessaly::Document after(*pisp);
            benchmark::DoNotOptimize(tessaly::check(before).errors + tessaly::check(after).errors);
            benchmark::DoNotOptimize(tessaly::diff(before, after).count);
        },
        vc4->size() + pisp->size());
    harness.compare("show", path + " --vs its pisp: drawn vs read, checked and compared", pairName, pairFloor);

    const tessaly::Document document(*pisp);
    const std::string page = tessaly::tuningPage("imx477.json", document, tessaly::check(document));
    harness.info("show", label + ": the page", bytes(page.size()));
    const std::string program = browser();
    if (program.empty()) {
        harness.unavailable("show", label + " opened in Chromium", "no chromium-headless-shell or chromium installed");
        return;
    }
    const double ms = openingTime(program, page);
    if (ms < 0) {
        harness.unavailable("show", label + " opened in Chromium", program + " did not open the page");
        return;
    }
    char shown[64];
    std::snprintf(shown, sizeof shown, "%.1f ms to a laid-out page (fastest of %d)", ms, kBrowserRuns);
    harness.info("show", label + " opened in " + program.substr(program.rfind('/') + 1), shown);
}

}  // namespace bench
