#include "MailPartLoader.h"

namespace pravolix {

namespace {

class DeferredWarningSender : public WarningSender {
public:
    DeferredWarningSender(MailPartLoader& loader, const Settings& settings,
                          const SettingsStore& store, const std::string& deviceSerial)
        : loader_(loader), settings_(settings), store_(store), deviceSerial_(deviceSerial) {}

    void SendEmail(const std::string& text, Finished finished) override {
        if (!real_) real_ = loader_.part().makeWarningSender(settings_, store_, deviceSerial_);
        real_->SendEmail(text, std::move(finished));
    }

    void abandon() override {
        if (real_) real_->abandon();
    }

private:
    MailPartLoader& loader_;
    const Settings& settings_;
    const SettingsStore& store_;
    const std::string& deviceSerial_;
    std::unique_ptr<WarningSender> real_;
};

}  // namespace

std::unique_ptr<WarningSender> deferredWarningSender(MailPartLoader& loader,
                                                     const Settings& settings,
                                                     const SettingsStore& store,
                                                     const std::string& deviceSerial) {
    return std::make_unique<DeferredWarningSender>(loader, settings, store, deviceSerial);
}

}  // namespace pravolix
