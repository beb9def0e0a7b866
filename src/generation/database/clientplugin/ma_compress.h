// <mysql/client_plugin.h> includes this file for its compression plugins' context type, and
// neither Debian's libmariadb-dev nor the Windows kit's client headers ship it. The program
// registers no compression plugin: the type is only named, never used.
#pragma once

typedef struct st_ma_compress_ctx ma_compress_ctx;
