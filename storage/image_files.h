// Image files for the disk drives. A plain image is used in place; a
// gzip-compressed one is expanded into a temporary file when it is opened and
// compressed back into the image file when it is closed after a change.
#pragma once
#include "storage/storage.h"

struct Machine;

// Opens name for reading and writing (created empty when missing, never
// truncated); a file the host does not let us write is served read-only.
// Returns a stream with fd -1, after a message, when it cannot be opened.
ImageStream OpenImageFile(Machine& m, const char* name);
// Closes the stream opened for name. A changed compressed image is written
// back whole or not at all; false when no open image has that stream and name.
bool CloseImageFile(Machine& m, const ImageStream& stream, const char* name, bool modified);
