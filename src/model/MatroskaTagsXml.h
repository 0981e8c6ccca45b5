#pragma once
// Matroska tags XML: reading a file, a parsed document or a text into a tags tree, and writing a
// tree back to a file or a text.
//
// None of these functions throws: failures come back as an error text (empty on success).
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "model/MatroskaTags.h"

#include <QDomDocument>
#include <QString>

#include <memory>

bool IsTagsXml(const QDomDocument &document);
// Reads the file, or the given document (handed over), into tags; errorText empty on success,
// "invalid" for a document that is not tags XML. An element mkvmerge refuses where it stands
// (one it does not know there, a second of one it allows once, String beside Binary) refuses
// the file with the element and its line. limits: those of the program, smaller for the fuzz
// target (the simple tags nest at most a quarter of the depth).
void LoadTagsXml(TMkTags *tags, QString &errorText, const QString &fileName, bool append,
                 std::unique_ptr<QDomDocument> document = nullptr, const TXmlLimits &limits = {});
bool LoadTagsXmlText(TMkTags *tags, const QString &xml, QString &errorText, const TXmlLimits &limits = {});
// Writes to the file (UTF-8, atomically, over the file as over says), or into tags->XmlText
// when tags->WriteToText is set.
void SaveTagsXml(TMkTags *tags, QString &errorText, const QString &fileName, const TSaveOver &over = {});
// The XML text, or the error message when the result is false.
bool SaveTagsXmlText(TMkTags *tags, QString &text);
