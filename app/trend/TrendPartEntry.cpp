/*
 * Exports a C-linkage factory that builds the trend window on the heap and moves the readings out
 * of `live`.
 */
#include <QtGlobal>

#include "TrendWindow.h"

extern "C" Q_DECL_EXPORT pravolix::TrendPart* pravolix_trend_part_create(
    const pravolix::SettingsStore& store, std::shared_ptr<pravolix::MessageBoxes> boxes,
    pravolix::ReadingHistory& live) {
    return new pravolix::TrendWindow(store, std::move(boxes), pravolix::standardTrendFileDialogs(),
                                     std::move(live));
}
