#include "KestoProgressMsg.h"

#include "VelmQtStringUtils.h"

namespace {

// Registered under its own name when the library loads, so that queued signals carry it.
[[maybe_unused]] const int kRegistered = qRegisterMetaType<KestoProgressMsg>("KestoProgressMsg");

}  // namespace

KestoProgressMsg::KestoProgressMsg() = default;

KestoProgressMsg::KestoProgressMsg(const KestoProgressMsg& other) = default;

KestoProgressMsg& KestoProgressMsg::operator=(const KestoProgressMsg& other) = default;

KestoProgressMsg::~KestoProgressMsg() = default;

void KestoProgressMsg::setStageName(const __CFString* name) {
  if (name != nullptr) fStageName = VelmQtStringUtils::createQStringFromCFStringRef(name);
}

void KestoProgressMsg::setTitle(const QString& title) { fTitle = title; }
