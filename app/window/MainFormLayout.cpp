#include <QCheckBox>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "AppConstants.h"
#include "ClickableLabel.h"
#include "ListBox.h"
#include "MainFormControls.h"
#include "MonitorButtonLook.h"
#include "StatusNotices.h"

namespace pravolix {
namespace {

// Metric stand-ins for the fonts the layout was drawn with.
constexpr const char* kSansFont = "Liberation Sans";
constexpr const char* kMonoFont = "Liberation Mono";

QFont pixelFont(const char* family, int pixels, bool bold = false, bool underline = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

template <typename Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* page, const char* name, const char* text, QRect box, QFont font = {}) {
    auto* result = place(new QLabel(QString::fromLatin1(text), page), name, box.x(), box.y(),
                         box.width(), box.height());
    if (font != QFont()) result->setFont(font);
    return result;
}

QPushButton* bigButton(QWidget* form, const char* name, const char* text, const char* icon,
                       int top) {
    auto* button = place(new QPushButton(QString::fromLatin1(text), form), name, 354, top, 180, 48);
    button->setFont(pixelFont(kSansFont, 15, true));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(16, 16));
    // Enter presses the button that has the focus, as Space does.
    button->setAutoDefault(true);
    return button;
}

// Small picture buttons take no focus, so each has a shortcut, named in its
// tooltip; a shortcut only acts while its button's page is shown.
QToolButton* speedButton(QWidget* page, const char* name, const char* tooltip,
                         const QKeySequence& shortcut, const char* icon, int left, int top,
                         int iconSize) {
    auto* button = place(new QToolButton(page), name, left, top, 28, 27);
    button->setShortcut(shortcut);
    button->setToolTip(withShortcut(QString::fromUtf8(tooltip), shortcut));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

// Every page has one; Ctrl+T opens the Trend window wherever the user is.
QToolButton* trendButton(QWidget* page, const char* name, int left, int top) {
    return speedButton(page, name, "Trend", QKeySequence(Qt::CTRL | Qt::Key_T), ":/icons/trend.png",
                       left, top, 16);
}

QLineEdit* edit(QWidget* page, const char* name, QRect box) {
    return place(new QLineEdit(page), name, box.x(), box.y(), box.width(), box.height());
}

void buildReadingPage(MainFormControls& c) {
    QWidget* page = c.tsPH;
    const QFont big = pixelFont(kMonoFont, 61, true);
    c.Label2 = label(page, "Label2", "mm Hg", {0, 32, 185, 68}, big);
    c.Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    c.lbpHValue = label(page, "lbpHValue", "---", {144, 32, 185, 66}, big);
    c.lbpHValue->setAlignment(Qt::AlignRight | Qt::AlignTop);
    setTextColour(c.lbpHValue, kCurrentValueColour);
    c.lbWarning = label(page, "lbWarning", "", {7, 101, 228, 28}, pixelFont(kMonoFont, 27, true));
    setTextColour(c.lbWarning, QColor(0, 0, 0));
    c.sb5 = speedButton(page, "sb5", kCollectHint, QKeySequence(Qt::CTRL | Qt::Key_L),
                        ":/icons/collect.png", 286, 105, 16);
    c.sb6 = speedButton(page, "sb6", "Stop data collection",
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), ":/icons/stop.png", 315,
                        105, 18);
    c.sb5->setEnabled(false);
    c.sb6->setEnabled(false);
    // Left of the log buttons, clear of the state text.
    c.btnTrend = trendButton(page, "btnTrend", 257, 105);
}

void buildConnectPage(MainFormControls& c) {
    QWidget* page = c.tsConnect;
    const QFont caption = pixelFont(kSansFont, 15, true);
    c.Label7 = label(page, "Label7", "Name", {10, 0, 42, 16}, caption);
    c.Label8 = label(page, "Label8", "S/N", {217, 0, 29, 16}, caption);
    c.lb1 = place(new ListBox(page), "lb1", 10, 21, 208, 111);
    c.lb2 = place(new ListBox(page), "lb2", 217, 21, 89, 111);
    c.SpeedButton2 = speedButton(page, "SpeedButton2", "Refresh", QKeySequence(Qt::Key_F5),
                                 ":/icons/refresh.png", 315, 21, 18);
    // Under Refresh, level with the reading page's buttons.
    c.btnTrendConnect = trendButton(page, "btnTrendConnect", 315, 105);
}

void buildAboutPage(MainFormControls& c) {
    QWidget* page = c.tsAbout;
    c.Image1 = place(new ClickableLabel(page), "Image1", 0, 10, 119, 50);
    // The logo keeps its proportions, centred in the label's box.
    c.Image1->setPixmap(QIcon(QStringLiteral(":/icons/logo.png")).pixmap(QSize(119, 40)));
    c.Image1->setAlignment(Qt::AlignCenter);
    c.Image1->setCursor(Qt::PointingHandCursor);
    c.Label1 =
        label(page, "Label1", "Pravolix", {148, 15, 174, 20}, pixelFont(kSansFont, 19, true));
    setTextColour(c.Label1, QColor(0, 0, 128));
    c.lbVersion = label(page, "lbVersion", "", {190, 39, 89, 16});
    c.Label3 = place(new ClickableLabel(page), "Label3", 7, 69, 108, 20);
    c.Label3->setText(QString::fromLatin1(kMakerHost));
    c.Label3->setFont(pixelFont(kSansFont, 19, true, true));
    setTextColour(c.Label3, QColor(0, 128, 128));
    c.Label3->setCursor(Qt::PointingHandCursor);
    // Sized to its text, keeping its place, as the stand-in font runs wider.
    c.Label3->resize(std::max(108, c.Label3->sizeHint().width()), 20);
    // The one action on the page besides the mouse's, so the keyboard reaches it too.
    c.Label3->setFocusPolicy(Qt::StrongFocus);
    c.btnTrendAbout = trendButton(page, "btnTrendAbout", 315, 105);
}

void buildConfigPage(MainFormControls& c) {
    QWidget* page = c.tsCal;
    c.Label5 = label(page, "Label5", "Initial delay [s]", {0, 5, 85, 16});
    c.edDelay = edit(page, "edDelay", {91, 0, 48, 24});
    c.Label6 = label(page, "Label6", "Warning level [mm Hg]", {148, 5, 136, 16});
    c.edWLevel = edit(page, "edWLevel", {298, 0, 48, 24});
    c.cb1 = place(new QCheckBox(QStringLiteral("Use warning e-mail"), page), "cb1", 0, 37, 138, 21);
    c.cb1->setLayoutDirection(Qt::RightToLeft);
    c.btnMailServer =
        speedButton(page, "btnMailServer", "Mail server settings",
                    QKeySequence(Qt::CTRL | Qt::Key_M), ":/icons/mailserver.png", 148, 34, 16);
    c.btnPlantNetwork =
        speedButton(page, "btnPlantNetwork", "Plant network…", QKeySequence(Qt::CTRL | Qt::Key_N),
                    ":/icons/plantnetwork.png", 180, 34, 16);
    c.Label4 = label(page, "Label4", "Name", {0, 70, 37, 16});
    c.edEMName = edit(page, "edEMName", {91, 65, 212, 24});
    c.Label9 = label(page, "Label9", "E-mail", {0, 103, 38, 16});
    c.edEMAddress = edit(page, "edEMAddress", {91, 98, 212, 24});
    c.btnSaveAll = speedButton(page, "btnSaveAll", "Save all", QKeySequence(Qt::CTRL | Qt::Key_S),
                               ":/icons/save.png", 313, 97, 16);
    // Right of the name field, in the column of Save all.
    c.btnTrendConfig = trendButton(page, "btnTrendConfig", 313, 63);
}

QWidget* page(QStackedWidget* container, const char* name) {
    auto* result = new QWidget(container);
    result->setObjectName(QString::fromLatin1(name));
    container->addWidget(result);
    return result;
}

}  // namespace

QString withShortcut(const QString& tooltip, const QKeySequence& shortcut) {
    return tooltip + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
           QStringLiteral(")");
}

void setTextColour(QWidget* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/chip-%1.png").arg(size), QSize(size, size));
    return icon;
}

MainFormControls buildMainFormControls(QWidget* form) {
    form->setFont(pixelFont(kSansFont, 11));
    MainFormControls c;
    c.pc1 = place(new QStackedWidget(form), "pc1", 0, 0, 356, 144);
    c.BitBtn1 = bigButton(form, "BitBtn1", "&Connect", ":/icons/plug.png", 0);
    showMonitorButton(c.BitBtn1, MonitorState::NotConnected);
    c.btnConfig = bigButton(form, "btnConfig", "C&onfig", ":/icons/config.png", 48);
    c.btnAbout = bigButton(form, "btnAbout", "&About", ":/icons/about.png", 96);
    c.sb1 = place(new QStatusBar(form), "sb1", 0, 148, 534, 19);
    c.sb1->setSizeGripEnabled(false);
    c.sb1->showMessage(QStringLiteral("Pravolix not connected"));
    c.sbNotice = new StatusNotices(c.sb1);

    c.tsPH = page(c.pc1, "tsPH");
    c.tsConnect = page(c.pc1, "tsConnect");
    c.tsAbout = page(c.pc1, "tsAbout");
    c.tsCal = page(c.pc1, "tsCal");
    buildReadingPage(c);
    buildConnectPage(c);
    buildAboutPage(c);
    buildConfigPage(c);

    // The pages' controls first, then the three large buttons.
    const QList<QWidget*> tabOrder = {c.lb1,      c.lb2,       c.Label3,   c.edDelay,
                                      c.edWLevel, c.cb1,       c.edEMName, c.edEMAddress,
                                      c.BitBtn1,  c.btnConfig, c.btnAbout};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    return c;
}

}  // namespace pravolix
