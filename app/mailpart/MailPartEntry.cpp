/*
 * Exports under an unmangled name the function that makes the mail part; the caller owns the
 * result and must delete it.
 */
#include <QtGlobal>

#include "LoadedMailPart.h"

extern "C" Q_DECL_EXPORT pravolix::MailPart* pravolix_mail_part_create() {
    return new pravolix::LoadedMailPart();
}
