#pragma once

#include <QListWidget>
#include <functional>

namespace pravolix {

// A single-selection list that reports a mouse press after it has handled it.
class ListBox : public QListWidget {
public:
    explicit ListBox(QWidget* parent);

    void setMouseDown(std::function<void()> onMouseDown) { onMouseDown_ = std::move(onMouseDown); }
    void addRow(const QString& text);
    int selectedRow() const;
    void selectRow(int row);  // -1 selects nothing

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onMouseDown_;
};

}  // namespace pravolix
