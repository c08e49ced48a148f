#pragma once
// File routines with the Windows behaviour the programs were written against, one header per
// concern: folder listings (DirectorySearch), folders and the program's place (Folders), Wine
// paths (WinePaths), reading regular files (RegularFile), safe writes (SafeWrites), their
// temporary files (Temporaries) and folder locks (FolderLocks).

#include "platform/fs/DirectorySearch.h"
#include "platform/fs/FolderLocks.h"
#include "platform/fs/Folders.h"
#include "platform/fs/RegularFile.h"
#include "platform/fs/SafeWrites.h"
#include "platform/fs/Temporaries.h"
#include "platform/fs/WinePaths.h"
