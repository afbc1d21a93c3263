#include "ListBox.h"

namespace pravolix {

namespace {
constexpr int kRowHeight = 13;
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

void ListBox::addRow(const QString& text) {
    auto* item = new QListWidgetItem(text, this);
    item->setSizeHint(QSize(0, kRowHeight));
}

int ListBox::selectedRow() const {
    const auto items = selectedItems();
    return items.isEmpty() ? -1 : row(items.front());
}

void ListBox::selectRow(int row) {
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (onMouseDown_) onMouseDown_();
}

}  // namespace pravolix
