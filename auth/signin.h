#pragma once

// The sign-in record, guarded by the sign-in lock.
struct SignIn {};
