/*
 * Lets the user pick a place, a serial and a span of days, and turns the three into one
 * HistoryRequest. A change of place or folder leads to listFolder(), which reads the serials on a
 * worker and posts them back to the window's thread, where showSerials() fills the box. The other
 * changes go straight to check(), which enables OK by asking request(). The counter listed_ ties a
 * report to the listing that asked for it, and listing_ keeps request() empty while it is set.
 */
#include "HistoryDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ThreadInbox.h"

namespace pravolix {
namespace {

// Typing a folder lists it once the keys pause.
constexpr int kRelistMs = 300;

// The widget is made without a parent; the layout it is later added to gives it one, and with that
// an owner. The object name lets it be found from outside with findChild.
template <typename Widget, typename... Args>
Widget* named(const char* name, Args&&... args) {
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// The default HistorySourceOf. Making the source only stores the path; the disk is first read when
// serials() or readDays() is called.
std::shared_ptr<const HistorySource> folderHistory(const QString& folder) {
    return std::make_shared<FolderHistory>(folder);
}

HistoryDialog::HistoryDialog(QWidget* parent, const QString& folder, const QString& preferredSerial,
                             const QDate& today, HistorySourceOf sourceOf,
                             std::shared_ptr<const HistorySource> service)
    : QDialog(parent),
      sourceOf_(std::move(sourceOf)),
      service_(std::move(service)),
      preferredSerial_(preferredSerial),
      today_(today),
      reports_(new ThreadInbox(this)),
      leFolder_(named<QLineEdit>("leFolder", folder)),
      btnBrowse_(named<QPushButton>("btnBrowse", QStringLiteral("&Browse\u2026"))),
      cbSerial_(named<QComboBox>("cbSerial")),
      lbFolder_(named<QLabel>("lbFolder")),
      rbToday_(named<QRadioButton>("rbToday", QStringLiteral("To&day"))),
      rbWeek_(named<QRadioButton>("rbWeek", QStringLiteral("&7 days"))),
      rbMonth_(named<QRadioButton>("rbMonth", QStringLiteral("&30 days"))),
      rbDates_(named<QRadioButton>("rbDates", QStringLiteral("Fro&m"))),
      deFrom_(named<QDateEdit>("deFrom", today.addDays(1 - kWeekDays))),
      deTo_(named<QDateEdit>("deTo", today)),
      lbProblem_(named<QLabel>("lbProblem")),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("Open station history"));
    // Room for a folder's path.
    setMinimumWidth(520);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(leFolder_, 1);
    folderRow->addWidget(btnBrowse_);
    for (QDateEdit* edit : {deFrom_, deTo_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    // Checked before the signals are connected below, so building the dialog runs no check() on
    // half-made state.
    rbWeek_->setChecked(true);
    auto* spans = new QGridLayout;
    spans->addWidget(rbToday_, 0, 0);
    spans->addWidget(rbWeek_, 0, 1);
    spans->addWidget(rbMonth_, 0, 2);
    spans->addWidget(rbDates_, 1, 0);
    spans->addWidget(deFrom_, 1, 1);
    spans->addWidget(new QLabel(QStringLiteral("to")), 1, 2, Qt::AlignCenter);
    spans->addWidget(deTo_, 1, 3);
    lbProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* form = new QFormLayout(this);
    const std::vector<DaysPlace> places = placesOffered(service_ != nullptr);
    // With a single place there is nothing to choose and the row is left out. rbService_ then
    // stays null, which place() reads as the folder.
    if (places.size() > 1) {
        auto* placeRow = new QHBoxLayout;
        // A group of their own, apart from the spans' buttons.
        auto* group = new QButtonGroup(this);
        for (const DaysPlace place : places) {
            const bool service = place == DaysPlace::Service;
            auto* choice = service ? named<QRadioButton>("rbService", placeText(place))
                                   : named<QRadioButton>("rbFolder", placeText(place));
            if (service) rbService_ = choice;
            group->addButton(choice);
            // The first place offered is the default. It is checked before its signal is
            // connected, or listFolder() would run in the middle of the constructor.
            choice->setChecked(place == places.front());
            placeRow->addWidget(choice);
            connect(choice, &QRadioButton::toggled, this, [this](bool on) {
                // A switch toggles both buttons, one off and one on; acting on the one turned on
                // gives one listing per switch.
                if (on) listFolder();
            });
        }
        placeRow->addStretch(1);
        form->addRow(QStringLiteral("Days from:"), placeRow);
    }
    auto* folderLabel = new QLabel(QStringLiteral("Log &folder:"));
    folderLabel->setBuddy(leFolder_);
    form->addRow(folderLabel, folderRow);
    form->addRow(QString(), lbFolder_);
    form->addRow(QStringLiteral("&Serial:"), cbSerial_);
    form->addRow(QStringLiteral("Days:"), spans);
    form->addRow(lbProblem_);
    form->addRow(buttons_);

    relist_.setSingleShot(true);
    relist_.setInterval(kRelistMs);
    connect(&relist_, &QTimer::timeout, this, [this] { listFolder(); });
    connect(leFolder_, &QLineEdit::textChanged, this, [this] {
        // The serials shown and source_ still belong to the previous text, so the choice counts as
        // unfinished from the first key, not from the end of the pause.
        listing_ = true;
        check();
        // Starting a running timer begins its interval again: keys at 0, 200 and 400 ms give one
        // listing, at 700 ms.
        relist_.start();
    });
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { browse(); });
    connect(cbSerial_, &QComboBox::currentIndexChanged, this, [this] { check(); });
    for (QRadioButton* choice : {rbToday_, rbWeek_, rbMonth_, rbDates_})
        connect(choice, &QRadioButton::toggled, this, [this] { check(); });
    for (QDateEdit* edit : {deFrom_, deTo_})
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // Editing a date chooses the dates span. If that button was already checked no toggle
            // follows, so check() is called here as well.
            rbDates_->setChecked(true);
            check();
        });
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it uses the widgets, and place() the buttons, set up above.
    listFolder();
}

HistoryDialog::~HistoryDialog() {
    // A lister still at a hung folder is let go; its report is dropped.
    reports_.close();
}

// Starts a fresh listing of the chosen place. Runs on the window's thread and does not wait for an
// earlier listing, which may still be reading.
void HistoryDialog::listFolder() {
    // Listers that have ended are joined and removed here, so the list does not grow with each
    // folder typed. Those still running are kept.
    std::erase_if(listers_, [](WorkerThread& lister) {
        if (!lister.ended()) return false;
        (void)lister.endBy(WorkerThread::Clock::now());
        return true;
    });
    // While listing 4 is asked for, a late report of listing 3 finds 3 != 4 and changes nothing.
    const std::uint64_t listing = ++listed_;
    listing_ = true;
    const bool fromService = place() == DaysPlace::Service;
    leFolder_->setEnabled(!fromService);
    btnBrowse_->setEnabled(!fromService);
    // The source that lists the serials is also the one request() hands out, so a serial is read
    // from where it was found.
    source_ = fromService ? service_ : sourceOf_(leFolder_->text());
    lbFolder_->setText(QStringLiteral("Looking for daily logs\u2026"));
    cbSerial_->clear();
    check();
    // The worker has its own shares of the source and the inbox. It passes `this` on but touches
    // no member; those are used in the posted report, on the window's thread.
    listers_.emplace_back([this, listing, source = source_, home = reports_] {
        std::vector<SerialDays> serials;
        QString problem;
        try {
            serials = source->serials();
        } catch (const std::exception& error) {
            // An exception must not leave the thread, so its text travels home with an empty list
            // of serials.
            problem = QString::fromStdString(error.what());
        }
        home([this, listing, serials = std::move(serials), problem] {
            if (listing != listed_) return;
            // Cleared before showSerials(), whose check() would otherwise find no request and
            // leave OK disabled.
            listing_ = false;
            showSerials(serials);
            // After showSerials(), which writes its own found text to the same label.
            if (!problem.isEmpty()) lbFolder_->setText(problem);
        });
    });
}

void HistoryDialog::showSerials(const std::vector<SerialDays>& serials) {
    // Filling the box would otherwise run check() on states in between; one call at the end covers
    // them all.
    const QSignalBlocker quiet(cbSerial_);
    cbSerial_->clear();
    // The item's text is for reading; its data holds the bare serial, which request() takes.
    for (const SerialDays& days : serials)
        cbSerial_->addItem(serialText(days), QString::fromStdString(days.serial));
    cbSerial_->setCurrentIndex(firstOffered(serials, preferredSerial_));
    lbFolder_->setText(foundText(place(), serials.size()));
    check();
}

DaysPlace HistoryDialog::place() const {
    return rbService_ && rbService_->isChecked() ? DaysPlace::Service : DaysPlace::Folder;
}

SpanChoice HistoryDialog::spanChoice() const {
    if (rbToday_->isChecked()) return SpanChoice::Today;
    if (rbMonth_->isChecked()) return SpanChoice::Month;
    if (rbDates_->isChecked()) return SpanChoice::Dates;
    // The week is also the answer when no button is checked.
    return SpanChoice::Week;
}

void HistoryDialog::check() {
    const SpanPick pick = pickSpan(spanChoice(), today_, deFrom_->date(), deTo_->date());
    lbProblem_->setText(pick.problem);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(request().has_value());
}

// Whole only when no listing is pending, the dates give a span and a serial is selected. An empty
// box has index -1 and so gives no request.
std::optional<HistoryRequest> HistoryDialog::request() const {
    const SpanPick pick = pickSpan(spanChoice(), today_, deFrom_->date(), deTo_->date());
    if (listing_ || !pick.span || cbSerial_->currentIndex() < 0) return std::nullopt;
    return HistoryRequest{source_, cbSerial_->currentData().toString().toStdString(), *pick.span};
}

void HistoryDialog::browse() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Log folder"), leFolder_->text());
    // An empty path means the user cancelled; the folder and its serials stay.
    if (folder.isEmpty()) return;
    leFolder_->setText(folder);
    // A changed text has just started the timer, which would list the same folder again. Listing
    // directly also works when the same folder is picked, where no text change is signalled.
    relist_.stop();
    listFolder();
}

}  // namespace pravolix
