#include "ui/effect_shaders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdint>

#include "platform/whole_file.h"

namespace halvolauncher::ui {

namespace {

constexpr std::uint64_t kLargestEntry = 4 << 20;
constexpr quint32 kLargestUnpacked = 32u << 20;

// A .qsb file is a qCompress'ed stream: its unpacked size (4 bytes, big-endian), then zlib data,
// whose checksum fails when any byte is missing or changed. The size is checked first, so that
// a garbled one never makes qUncompress reserve that much. An entry that cannot be read whole
// (larger than any of Qt's, a link, refused) counts as damaged.
bool unpacks(const QString& path) {
  const auto data =
      platform::whole_file::read(QFile::encodeName(path).toStdString(), kLargestEntry);
  if (!data || data->size() <= 4) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(data->data());
  const quint32 unpacked =
      (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
  return unpacked > 0 && unpacked <= kLargestUnpacked &&
         !qUncompress(b, static_cast<qsizetype>(data->size())).isEmpty();
}

}  // namespace

void drop_damaged_effect_shaders() {
  const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  const auto builders =
      cache.entryList({QStringLiteral("_qt_QGfxShaderBuilder_*")}, QDir::Dirs | QDir::NoSymLinks);
  for (const QString& name : builders) {
    const QDir dir(cache.filePath(name));
    for (const QString& entry :
         dir.entryList({QStringLiteral("*.qsb")}, QDir::Files | QDir::NoSymLinks)) {
      const QString path = dir.filePath(entry);
      if (!unpacks(path)) QFile::remove(path);
    }
  }
}

}  // namespace halvolauncher::ui
