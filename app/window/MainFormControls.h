#pragma once

#include <QColor>

class QCheckBox;
class QIcon;
class QKeySequence;
class QString;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QToolButton;
class QWidget;

namespace pravolix {

class ClickableLabel;
class ListBox;
class StatusNotices;

// The pages of pc1, by index.
enum Page { kReadingPage = 0, kConnectPage = 1, kAboutPage = 2, kConfigPage = 3 };

// Every control of the main window, named as the window's handlers know them.
struct MainFormControls {
    QStackedWidget* pc1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* btnConfig = nullptr;
    QPushButton* btnAbout = nullptr;
    QStatusBar* sb1 = nullptr;
    StatusNotices* sbNotice = nullptr;

    QWidget* tsPH = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbpHValue = nullptr;
    QLabel* lbWarning = nullptr;
    QToolButton* sb5 = nullptr;
    QToolButton* sb6 = nullptr;
    QToolButton* btnTrend = nullptr;

    QWidget* tsConnect = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    ListBox* lb1 = nullptr;
    ListBox* lb2 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* btnTrendConnect = nullptr;

    QWidget* tsAbout = nullptr;
    ClickableLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbVersion = nullptr;
    ClickableLabel* Label3 = nullptr;
    QToolButton* btnTrendAbout = nullptr;

    QWidget* tsCal = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edDelay = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* edWLevel = nullptr;
    QCheckBox* cb1 = nullptr;
    QToolButton* btnMailServer = nullptr;
    QToolButton* btnPlantNetwork = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edEMName = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* edEMAddress = nullptr;
    QToolButton* btnSaveAll = nullptr;
    QToolButton* btnTrendConfig = nullptr;
};

// A small picture button's tooltip with its shortcut: "Save all (Ctrl+S)".
QString withShortcut(const QString& tooltip, const QKeySequence& shortcut);

// Sets the colour a label draws its text in.
void setTextColour(QWidget* label, const QColor& colour);

// The value's colour while it is current, and greyed once it is stale (a
// silent, lost or unreachable monitor), so nobody reads it as current.
inline const QColor kCurrentValueColour(0, 0, 255);
inline const QColor kStaleValueColour(128, 128, 128);

// Creates the controls on `form` at the positions and sizes of the layout.
MainFormControls buildMainFormControls(QWidget* form);

// The grey chip, at the sizes a title bar and a task bar ask for.
QIcon programIcon();

}  // namespace pravolix
