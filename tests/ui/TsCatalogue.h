#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// One message of a Qt Linguist .ts file: where it is looked up, its English source and its
// translation (one form, or a plural's forms), and whether it is marked unfinished.
struct TsMessage {
  QString context;
  QString source;
  QStringList forms;
  bool unfinished = false;
  bool numerus = false;  // a text with %n, translated in plural forms
};

// The messages of the .ts file at path, in its order; throws on a file that cannot be read or
// is not well-formed XML.
inline std::vector<TsMessage> ReadTsFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot open " + path.toStdString());
  QXmlStreamReader xml(&file);
  std::vector<TsMessage> messages;
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"context") {
      context.clear();
    } else if (xml.name() == u"name") {
      context = xml.readElementText();
    } else if (xml.name() == u"message") {
      messages.push_back(
          {context, {}, {}, false, xml.attributes().value(QLatin1String("numerus")) == u"yes"});
    } else if (xml.name() == u"source" && !messages.empty()) {
      messages.back().source = xml.readElementText();
    } else if (xml.name() == u"translation" && !messages.empty()) {
      TsMessage& message = messages.back();
      message.unfinished = xml.attributes().value(QLatin1String("type")) == u"unfinished";
      // A plural's forms are child elements, read as they come; a plain translation is text.
      if (!message.numerus) message.forms << xml.readElementText();
    } else if (xml.name() == u"numerusform" && !messages.empty()) {
      messages.back().forms << xml.readElementText();
    }
  }
  if (xml.hasError()) {
    throw std::runtime_error(path.toStdString() + ": " + xml.errorString().toStdString());
  }
  return messages;
}

}  // namespace velmora::testing
