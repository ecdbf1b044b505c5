export function png_uni(n: number): Promise<Buffer>;
