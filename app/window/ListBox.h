#pragma once

#include <QListWidget>
#include <functional>

namespace pravolix {

// A single-selection list that reports a mouse press after it has handled it,
// and Enter after selecting the row that has the focus.
class ListBox : public QListWidget {
public:
    explicit ListBox(QWidget* parent);

    void setMouseDown(std::function<void()> onMouseDown) { onMouseDown_ = std::move(onMouseDown); }
    void setKeyEnter(std::function<void()> onKeyEnter) { onKeyEnter_ = std::move(onKeyEnter); }
    void addRow(const QString& text);
    int selectedRow() const;
    void selectRow(int row);  // -1 selects nothing

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<void()> onMouseDown_;
    std::function<void()> onKeyEnter_;
};

}  // namespace pravolix
