#pragma once

#include <QString>

class QGraphicsView;

namespace pravolix {

// Writes what `view` shows to `path`: SVG when the name ends in ".svg",
// otherwise PNG at twice the shown size so it reads well in a report.
// Raises with the file's reason when it cannot be written.
void saveTrendPicture(QGraphicsView& view, const QString& path);

}  // namespace pravolix
