// A query document as a query file and back: the image the writer stores (header,
// column settings, one record per part of the query) and the reading of an image into a
// document. A read fills a scratch record first and hands its parts over only when the
// whole file was taken, so that a refused file leaves the document as it was.
#pragma once

#include "platform/exprlib/exprlib.h"
#include "query/conditions.h"
#include "query/query_file_records.h"

struct QueryDocument;

// The image of the document; the SELECT text, when there is one, is generated anew
// first. False (with the memory message shown) when a part cannot be read or stored.
bool QryImageFromDocument(HWND window, QueryDocument* doc, QryFileImage* image);
// Takes a checked image into the document. fileUser: the user the file was written by
// (re-qualifies the tables when it is not the connected one). False, with the document
// unchanged, when a record cannot be taken (a damaged context, an ordinal without
// expression, a first-version text that does not parse, memory).
bool QryDocumentFromImage(HWND window, QueryDocument* doc, const QryFileImage& image, const char* fileUser);

// The text of a condition record's data for a condition (tags 6 and 18): the record with
// expression handles turned into ordinals, then its texts. False when an expression has
// no ordinal in the context.
bool QryEncodeCondition(HEXPRCTX context, const QueryCondition& condition, std::vector<BYTE>* out);

extern "C" {
// Writes the document to fileName (temporary file, then renamed over it); on success the
// document is unmodified and its file name is the full path. window may be 0 for a
// document without window.
BOOL QryWriteDocumentFile(HWND window, QueryDocument* doc, LPCSTR fileName);
}
