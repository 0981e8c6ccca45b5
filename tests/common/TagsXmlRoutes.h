#pragma once
// A tags XML read on the three routes the program has for it: the file, its text, and a parsed
// document (as the tags editor's open and mkvextract's hand-over give it). Header only: the test
// programs that include it link the model.
#include "model/MatroskaTagsXml.h"

#include <QDomDocument>

#include <memory>

struct TTagsXmlRoutes
{
    TMkTags fromFile, fromText, fromDocument;
    QString fileError, textError, documentError;

    // false when xml is no well-formed document (nothing read then).
    bool Read(const QString &file, const QByteArray &xml)
    {
        auto document = std::make_unique<QDomDocument>();
        if (!document->setContent(xml))
            return false;
        LoadTagsXml(&fromFile, fileError, file, false);
        LoadTagsXmlText(&fromText, QString::fromUtf8(xml), textError);
        LoadTagsXml(&fromDocument, documentError, QString(), false, std::move(document));
        return true;
    }
};
