#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace platform {

const char* error_text_fixed(int error_number) {
  struct Text {
    int number;
    const char* german;
  };
  // The errors that opening, reading and writing files and devices meet.
  static constexpr Text kTexts[] = {
      {ENOENT, "gibt es nicht (oder ein Ordner davor fehlt)"},
      {EACCES, "keine Berechtigung"},
      {EPERM, "nicht erlaubt"},
      {EISDIR, "ist ein Ordner"},
      {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
      {ENAMETOOLONG, "der Name ist zu lang"},
      {ELOOP, "die Verweise (symbolische Links) bilden einen Kreis"},
      {ENOSPC, "der Datenträger ist voll"},
      {EDQUOT, "der Datenträger ist voll"},
      {EROFS, "das Dateisystem ist schreibgeschützt"},
      {EEXIST, "gibt es schon"},
      {EIO, "Ein-/Ausgabefehler des Datenträgers"},
      {EFBIG, "die Datei wird größer, als erlaubt ist (ulimit -f)"},
      {EBUSY, "belegt"},
      {ENXIO, "Gerät nicht vorhanden"},
      {ENODEV, "Gerät nicht vorhanden"},
      {EMFILE, "zu viele offene Dateien"},
      {ENFILE, "zu viele offene Dateien im System"},
      {ETXTBSY, "Datei wird gerade ausgeführt"},
  };
  for (const Text& t : kTexts)
    if (t.number == error_number) return t.german;
  return nullptr;
}

std::string error_text(int error_number) {
  if (const char* german = error_text_fixed(error_number)) return german;
  return "Systemfehler " + std::to_string(error_number) + " (" + std::strerror(error_number) + ")";
}

}  // namespace platform
