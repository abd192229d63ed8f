#pragma once

#include "app/core/lexicon_correction.h"
#include "app/storage/shared_texts.h"

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

namespace parlavox::storage {

// The JSON columns of a stored row read back. The compact text the repository writes is read
// directly, in one pass and without Qt's document; any other text (white space, escapes, other
// members or value kinds) goes through Qt's JSON reader, with the same outcome either way.

// `lexicon_corrections`: the corrections of an array of objects, each read by
// LexiconCorrection::fromJson (those it rejects are left out); anything else gives none. Their
// words come from `texts` when given.
QList<core::LexiconCorrection> readStoredCorrections(QByteArrayView json, SharedTexts* texts = nullptr);

// `errors_and_suggestions`: every member of an object as its text (core::jsonText); anything
// else gives an empty map.
QMap<QString, QString> readStoredErrorsAndSuggestions(QByteArrayView json);

} // namespace parlavox::storage
