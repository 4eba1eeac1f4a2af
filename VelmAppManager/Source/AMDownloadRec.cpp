/*
 * Builds a request from its URL and completion; every other field keeps its default.
 */
#include "AMDownloadRec.h"

#include <utility>

AMDownloadRec::AMDownloadRec(const QString& url, Completion completion)
    : url(url), completion(std::move(completion)) {}

AMDownloadRec::~AMDownloadRec() = default;
