// The works and their storage, gathered for the parts that use them. Which file holds what:
//   storage.js   read, write, savedText, original (local storage, save status, picture store)
//   record.js    the record's keys and rules (pure): recordOf, valid, openFields, startPick, ...
//   sanitise.js  the field rules shared by stored works and sheet files (pure)
//   persist.js   snapshot, valid, pristine, persist, discardImage, the Android journal
//   restore.js   restore
//   library.js   shelve, openWork, openSample, sampleAfresh, the start-up choice
//   changes.js   touched
export { read, readKind, write, savedText, original } from "./storage.js";
export { snapshot, valid, pristine, discardImage, persist, persistOwed, libraryEntries } from "./persist.js";
export { restore } from "./restore.js";
export { shelve, openWork, openSample, sampleAfresh } from "./library.js";
export { touched } from "./changes.js";
