#pragma once

// Registers the accounts page with the shell (object name "account").
void registerAccountPages();
