// Must compile: the program's top may use every layer of the logic below it.
#include "browser/l_datei.h"
#include "editor/eingabe.h"
#include "files/melody_file.h"
#include "gong/gong_menu.h"
#include "model/store.h"
#include "platform/dos.h"
#include "playback/anho.h"
#include "screens/editor_screen.h"
