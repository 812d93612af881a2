#include "files/emergency_copy.h"

#include "files/melody_file.h"
#include "model/store.h"
#include "platform/disk/emergency_copy.h"

namespace files {

void emergency_copy_prepare() {
  platform::emergency_copy_setup("tuergong", "RET", ".LID", "tuergong: ungespeicherte Melodie in ");
}

void melody_maybe_changed() {
  if (!model::melody_changed_since_settled()) {
    platform::emergency_copy_publish({});
    return;
  }
  const auto image = melody_image();
  platform::emergency_copy_publish(image);
}

}  // namespace files
