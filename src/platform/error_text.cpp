#include "platform/error_text.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace platform {

std::string error_text(int error_number) {
  struct Text {
    int number;
    std::string_view german;
  };
  // The errors that opening, reading and writing files and devices meet.
  static constexpr Text kTexts[] = {
      {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
      {EACCES, "keine Berechtigung"},
      {EPERM, "nicht erlaubt"},
      {EISDIR, "ist ein Verzeichnis"},
      {ENOTDIR, "ein Teil des Pfades ist kein Verzeichnis"},
      {ENAMETOOLONG, "Name zu lang"},
      {ELOOP, "zu viele symbolische Verknüpfungen"},
      {ENOSPC, "kein Platz mehr auf dem Datenträger"},
      {EDQUOT, "Kontingent des Datenträgers erschöpft"},
      {EROFS, "Dateisystem nur lesbar"},
      {EEXIST, "gibt es schon"},
      {EIO, "Ein-/Ausgabefehler"},
      {EBUSY, "belegt"},
      {ENXIO, "Gerät nicht vorhanden"},
      {ENODEV, "Gerät nicht vorhanden"},
      {EMFILE, "zu viele offene Dateien"},
      {ENFILE, "zu viele offene Dateien im System"},
      {ETXTBSY, "Datei wird gerade ausgeführt"},
  };
  for (const Text& t : kTexts)
    if (t.number == error_number) return std::string(t.german);
  return "Systemfehler " + std::to_string(error_number) + " (" + std::strerror(error_number) + ")";
}

}  // namespace platform
