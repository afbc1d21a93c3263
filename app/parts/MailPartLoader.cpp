/*
 * Puts off loading the mail module until a warning is really sent: the sender made here asks the
 * loader for the real one on its first send, keeps it, and passes further calls on to it.
 */
#include "MailPartLoader.h"

namespace pravolix {

namespace {

class DeferredWarningSender : public WarningSender {
public:
    DeferredWarningSender(MailPartLoader& loader, const SettingsStore& store)
        : loader_(loader), store_(store) {}

    void SendEmail(const WarningRecipient& to, const std::string& text,
                   Finished finished) override {
        // When part() throws, real_ stays null, so the next send asks the loader again.
        if (!real_) real_ = loader_.part().makeWarningSender(store_);
        real_->SendEmail(to, text, std::move(finished));
    }

    void abandon() override {
        // Before the first send there is nothing to abandon, and the module is not loaded for
        // this.
        if (real_) real_->abandon();
    }

private:
    // Held by reference, as is the store: both must outlive this sender.
    MailPartLoader& loader_;
    const SettingsStore& store_;
    std::unique_ptr<WarningSender> real_;
};

}  // namespace

std::unique_ptr<WarningSender> deferredWarningSender(MailPartLoader& loader,
                                                     const SettingsStore& store) {
    return std::make_unique<DeferredWarningSender>(loader, store);
}

}  // namespace pravolix
