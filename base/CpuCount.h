#pragma once

// Number of hardware threads, 0 when the system does not tell.
int getCpuCount();
