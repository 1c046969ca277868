-- Template of the user database; the build turns it into default.db in the program directory.
PRAGMA foreign_keys = ON;
