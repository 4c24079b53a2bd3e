// The sheet renderer (raster sheet, finished-look picture, PDF) is built here.
export {};
