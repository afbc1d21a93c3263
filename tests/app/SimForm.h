#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "D2xxLibrary.h"
#include "MainForm.h"
#include "RecordingBoxes.h"
#include "SessionWaits.h"
#include "TempDir.h"

namespace pravolix::test {

// The real window over the simulated monitor, loaded as the platform
// library, with one monitor pumping down and a settings file in a fresh folder;
// the Trend window comes from the built module, as in the program. Made
// once the start's listing and connect have come back.
struct SimForm {
    // `config` names the simulator's configuration among the fixtures.
    explicit SimForm(const std::string& settings, const std::string& config = "one-monitor.conf") {
        // The simulator reads its devices at its first call.
        setenv("PRAVOLIX_SIM_CONFIG", (PRAVOLIX_FIXTURES "/" + config).c_str(), 1);
        writeFile(dir.file("Pravolix.INI"), settings);
        MainFormEnvironment env;
        env.d2xx = d2xx::loadPlatformLibrary();
        env.iniPath = dir.file("Pravolix.INI");
        env.logDirectory = dir.path();
        env.boxes = boxes;
        env.makeTrendPart = TrendLauncher::fromModule(QStringLiteral(PRAVOLIX_TREND_PART_FILE));
        form = std::make_unique<TMainForm>(std::move(env));
        form->show();
        settleSession(*form);
    }

    TempDir dir;
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    std::unique_ptr<TMainForm> form;
};

}  // namespace pravolix::test
