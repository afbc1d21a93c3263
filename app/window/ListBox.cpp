#include "ListBox.h"

#include <QKeyEvent>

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

void ListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // With nothing chosen the list would make its first row current, unseen,
    // and the first Down would choose the second.
    if (selectedRow() < 0) selectionModel()->clearCurrentIndex();
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (onKeyEnter_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The row with the focus frame is the one meant, selected or not.
        if (currentRow() >= 0) selectRow(currentRow());
        onKeyEnter_();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace pravolix
