#pragma once

#include <memory>

#include "MainForm.h"
#include "TrendWindow.h"

namespace pravolix::test {

// The Trend window made in the test's own process, not loaded from the
// module, so tests can reach its insides.
inline TrendLauncher::Factory trendInProcess() {
    return [](const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
              ReadingHistory& live) {
        return std::make_unique<TrendWindow>(store, std::move(boxes), standardTrendFileDialogs(),
                                             std::move(live));
    };
}

// The form's Trend window, once the Trend button has made it.
inline TrendWindow& trendWindow(TMainForm& form) {
    return dynamic_cast<TrendWindow&>(*form.trend().part());
}

}  // namespace pravolix::test
